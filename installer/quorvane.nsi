; The Pelto Tools Menu's installer and uninstaller (NSIS 3, Modern UI 2).
; Built by installer/installer.cmake, which passes:
;   VERSION      the program's version, e.g. 1.0.0 (from src/resources/version.h)
;   BINDIR       the folder holding Quorvane.exe
;   DOCDIR       the folder holding Help.rtf and Eula.rtf
;   ARTDIR       the folder holding Quorvane.bmp, the picture SAGE.INI's entry names
;   LICENCE      the agreement as the licence page shows it
;   ICON         the program's icon
;   WIZARD       the picture beside the welcome and finish pages (164x314)
;   OUTFILE      the installer to write
;   SIGN         (optional) a command that signs the file named by its last argument
;
; Switches: /S silent, /D=folder (last, unquoted) the folder, and /UPDATE:
; started by the menu's own update check, so the menu is started again once
; the files are replaced.

Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"

!define PRODUCT "Pelto Tools Menu"
!define PUBLISHER "Pelto"
!define EXE "Quorvane.exe"
!define UNINSTALLER "Uninstall.exe"
!define MENU_CLASS "QuorvaneMenu"
!define ARP_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane"
; The program's own machine-wide settings; the global section beside it is
; shared with Pelto's other tools and stays.
!define SETTINGS_KEY "SOFTWARE\Pelto\Quorvane"
!define SETTINGS_PARENT "SOFTWARE\Pelto"
!define ABOUT_URL "https://www.pelto.co.uk/"
; The program folder and its files: only SYSTEM, Administrators and
; TrustedInstaller may change them, users read and run them. Protected, so
; nothing is inherited from a parent that lets every user write (a folder
; under C:\ or on a data drive): the update and the uninstaller run this
; program elevated.
!define FOLDER_SDDL "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-5-80-956008885-3425244340-1414137599-2556209431-4226181568)(A;OICI;0x1200a9;;;BU)"
; Exit code of a silent install refused because its folder holds other files.
!define EXIT_FOREIGN_FOLDER 6

!ifdef SIGN
  !finalize '${SIGN} "%1"' = 0
  !uninstfinalize '${SIGN} "%1"' = 0
!endif

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES32\Pelto\Quorvane"
InstallDirRegKey HKLM "${ARP_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "(c) 2026 Pelto. All rights reserved."

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "Setup will install the Pelto Tools Menu ${VERSION}, the menu of Pelto's tools that Sage 50 Accounts shows among its add-ins.$\r$\n$\r$\nA Pelto Tools Menu that is running will be closed.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
; The agreement itself says "Licence"; its page says so too.
!define MUI_PAGE_HEADER_TEXT "Licence Agreement"
!define MUI_PAGE_HEADER_SUBTEXT "Please review the licence terms before installing ${PRODUCT}."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "If you accept the terms of the agreement, click I Agree to continue. You must accept the agreement to install ${PRODUCT}."
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start the Pelto Tools Menu"
!define MUI_FINISHPAGE_RUN_FUNCTION StartMenuProgram
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Asks each running menu to close (it ends cleanly on WM_CLOSE) and waits
; for its process to end, so that its program file can be replaced: a closed
; window alone does not free the file.
!macro CloseRunningMenu un
Function ${un}CloseRunningMenu
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $3 0
  ${Do}
    FindWindow $0 "${MENU_CLASS}"
    ${If} $0 = 0
    ${OrIf} $3 > 3
      ${Break}
    ${EndIf}
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1) i'
    System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r1) p .r2'
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=2000
    ${If} $2 != 0
      System::Call 'kernel32::WaitForSingleObject(p r2, i 30000) i'
      System::Call 'kernel32::CloseHandle(p r2) i'
    ${Else}
      Sleep 500
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro CloseRunningMenu ""
!insertmacro CloseRunningMenu "un."

Var OldInstDir

; $0 = 1 when $INSTDIR holds anything but an earlier installation of the
; program: files of another program would end up in a locked-down folder,
; or someone else's files beside a program that runs elevated.
Function CheckInstallFolder
  Push $1
  Push $2
  StrCpy $0 0
  ${If} ${FileExists} "$INSTDIR\*.*"
  ${AndIfNot} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    FindFirst $1 $2 "$INSTDIR\*.*"
    ${DoWhile} $2 != ""
      ${If} $2 != "."
      ${AndIf} $2 != ".."
        StrCpy $0 1
        ${Break}
      ${EndIf}
      FindNext $1 $2
    ${Loop}
    FindClose $1
  ${EndIf}
  Pop $2
  Pop $1
FunctionEnd

!define FOREIGN_FOLDER_TEXT "The folder $INSTDIR already holds other files.$\r$\n$\r$\nChoose an empty folder, or the folder of an earlier Pelto Tools Menu."

Function .onInit
  SetRegView 32
  ReadRegStr $OldInstDir HKLM "${ARP_KEY}" "InstallLocation"
  ${If} ${Silent}
    Call CheckInstallFolder
    ${If} $0 = 1
      SetErrorLevel ${EXIT_FOREIGN_FOLDER}
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Function DirectoryLeave
  Call CheckInstallFolder
  ${If} $0 = 1
    MessageBox MB_OK|MB_ICONEXCLAMATION "${FOREIGN_FOLDER_TEXT}"
    Abort
  ${EndIf}
FunctionEnd

; Gives the program folder the access list above, its existing files
; included (their inherited entries follow the folder's).
Function LockDownFolder
  Push $0
  Push $1
  Push $2
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${FOLDER_SDDL}", i 1, *p .r0, p 0) i .r1'
  ${If} $1 = 0
    Pop $2
    Pop $1
    Pop $0
    SetErrorLevel 5
    Abort "The access list of $INSTDIR could not be made."
  ${EndIf}
  System::Call 'advapi32::GetSecurityDescriptorDacl(p r0, *i .r2, *p .r1, *i .r2) i'
  ; DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION
  System::Call 'advapi32::SetNamedSecurityInfoW(w "$INSTDIR", i 1, i 0x80000004, p 0, p 0, p r1, p 0) i .r2'
  System::Call 'kernel32::LocalFree(p r0) p'
  ${If} $2 <> 0
    Pop $2
    Pop $1
    Pop $0
    SetErrorLevel 5
    Abort "The access list of $INSTDIR could not be set (error $2)."
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; A file's own entries go (one planted while the folder was open to users
; included): it keeps only what it inherits from the locked-down folder.
Function InheritOnly
  Exch $0
  Push $1
  Push $2
  System::Alloc 8
  Pop $1
  System::Call 'advapi32::InitializeAcl(p r1, i 8, i 2) i'
  ; DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION
  System::Call 'advapi32::SetNamedSecurityInfoW(w r0, i 1, i 0x20000004, p 0, p 0, p r1, p 0) i .r2'
  System::Free $1
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

!macro InheritOnly path
  Push "${path}"
  Call InheritOnly
!macroend

; Every file the installer puts into the program folder, and then the
; folder; an upgrade that moves the program and the uninstaller both use it.
!macro RemoveProgramFiles dir
  Delete "${dir}\${EXE}"
  Delete "${dir}\Help.rtf"
  Delete "${dir}\Eula.rtf"
  Delete "${dir}\Quorvane.bmp"
  Delete "${dir}\${UNINSTALLER}"
  RMDir "${dir}"
!macroend

; An upgrade into another folder moves the program: the old copy and its
; uninstaller do not stay behind.
Function RemoveOldCopy
  ${If} $OldInstDir == ""
  ${OrIf} $OldInstDir == $INSTDIR
  ${OrIfNot} ${FileExists} "$OldInstDir\${UNINSTALLER}"
    Return
  ${EndIf}
  !insertmacro RemoveProgramFiles "$OldInstDir"
  Push $1
  Push $2
  ${GetParent} "$OldInstDir" $1
  ${GetFileName} "$1" $2
  ${If} $2 == "Pelto"
    RMDir "$1"
  ${EndIf}
  Pop $2
  Pop $1
FunctionEnd

; The installer runs elevated, perhaps as another account than the one
; signed in; the menu must run as the signed-in user, with that user's
; rights. It is started with the token of the user's shell (the desktop's
; process); without a shell, or when any step fails, it is not started: the
; user starts it from the Start menu.
Function StartMenuAsSignedInUser
  Push $9
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  StrCpy $3 0
  StrCpy $4 0
  StrCpy $5 0
  StrCpy $8 0
  System::Call 'user32::GetShellWindow() p .r0'
  ${If} $0 P<> 0
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1) i'
    ; PROCESS_QUERY_LIMITED_INFORMATION
    System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r1) p .r2'
    ${If} $2 P<> 0
      ; TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_QUERY
      System::Call 'advapi32::OpenProcessToken(p r2, i 0xB, *p .r3) i .r1'
      ${If} $1 <> 0
        ; MAXIMUM_ALLOWED, SecurityImpersonation, TokenPrimary
        System::Call 'advapi32::DuplicateTokenEx(p r3, i 0x02000000, p 0, i 2, i 1, *p .r4) i .r1'
        ${If} $1 <> 0
          System::Call 'userenv::CreateEnvironmentBlock(*p .r5, p r4, i 0) i .r1'
          ${If} $1 = 0
            StrCpy $5 0
          ${EndIf}
          System::Alloc 68
          Pop $6
          System::Call '*$6(i 68)'
          System::Alloc 16
          Pop $7
          ; CREATE_UNICODE_ENVIRONMENT with the user's own environment
          ; The command line goes through a register: its quotes would end the call's own.
          StrCpy $9 '"$INSTDIR\${EXE}" -M'
          System::Call 'advapi32::CreateProcessWithTokenW(p r4, i 0, w "$INSTDIR\${EXE}", w r9, i 0x400, p r5, w "$INSTDIR", p r6, p r7) i .r8'
          ${If} $8 <> 0
            System::Call '*$7(p .r0, p .r1)'
            System::Call 'kernel32::CloseHandle(p r0) i'
            System::Call 'kernel32::CloseHandle(p r1) i'
          ${EndIf}
          System::Free $6
          System::Free $7
          ${If} $5 P<> 0
            System::Call 'userenv::DestroyEnvironmentBlock(p r5) i'
          ${EndIf}
          System::Call 'kernel32::CloseHandle(p r4) i'
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r3) i'
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p r2) i'
    ${EndIf}
  ${EndIf}
  ${If} $8 = 0
    DetailPrint "The Pelto Tools Menu was not started: no desktop of the signed-in user to start it on."
  ${EndIf}
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
  Pop $9
FunctionEnd

!macro StartMenuAsUser
  Call StartMenuAsSignedInUser
!macroend

Function StartMenuProgram
  !insertmacro StartMenuAsUser
FunctionEnd

Section "Pelto Tools Menu" SecMain
  SectionIn RO
  SetRegView 32
  SetShellVarContext all
  Call CloseRunningMenu
  Call CheckInstallFolder
  ${If} $0 = 1
    SetErrorLevel ${EXIT_FOREIGN_FOLDER}
    Abort "${FOREIGN_FOLDER_TEXT}"
  ${EndIf}

  SetOutPath "$INSTDIR"
  Call LockDownFolder
  ; Stored as it is, so the publishing tool can read the release key that
  ; the packaged program carries.
  SetCompress off
  ; Something else may hold the program file for a moment (a virus scanner):
  ; try again for a while, then ask, and never report an install that left
  ; the old program in place as done.
  SetOverwrite try
  StrCpy $3 0
  replace_program:
  ClearErrors
  File "${BINDIR}\${EXE}"
  ${If} ${Errors}
    IntOp $3 $3 + 1
    ${If} $3 < 20
      Sleep 500
      Goto replace_program
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$INSTDIR\${EXE} is in use and cannot be replaced.$\r$\n$\r$\nClose the Pelto Tools Menu and press Retry." /SD IDCANCEL IDRETRY replace_program
    SetErrorLevel 5
    Abort "$INSTDIR\${EXE} could not be replaced."
  ${EndIf}
  SetOverwrite on
  SetCompress auto
  File "${DOCDIR}\Help.rtf"
  File "${DOCDIR}\Eula.rtf"
  File "${ARTDIR}\Quorvane.bmp"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  !insertmacro InheritOnly "$INSTDIR\${EXE}"
  !insertmacro InheritOnly "$INSTDIR\Help.rtf"
  !insertmacro InheritOnly "$INSTDIR\Eula.rtf"
  !insertmacro InheritOnly "$INSTDIR\${UNINSTALLER}"
  Call RemoveOldCopy

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "-M" "$INSTDIR\${EXE}" 0

  WriteRegStr HKLM "${ARP_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${ARP_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${ARP_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${ARP_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKLM "${ARP_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${ARP_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${ARP_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegStr HKLM "${ARP_KEY}" "URLInfoAbout" "${ABOUT_URL}"
  WriteRegDWORD HKLM "${ARP_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${ARP_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${ARP_KEY}" "EstimatedSize" $0

  ExecWait '"$INSTDIR\${EXE}" --register' $0
  DetailPrint "Registering with Sage: exit code $0"
  ${If} $0 == 3
    MessageBox MB_OK|MB_ICONINFORMATION "Sage 50 Accounts' settings file SAGE.INI was not found, so the Pelto Tools Menu is not among Sage's add-ins yet.$\r$\n$\r$\nStart the Pelto Tools Menu once after Sage has been installed: it then adds itself." /SD IDOK
  ${ElseIf} $0 != 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "The Pelto Tools Menu could not be added to Sage's add-ins: SAGE.INI could not be changed (code $0).$\r$\n$\r$\nStart the Pelto Tools Menu once as an administrator to add it." /SD IDOK
  ${EndIf}

  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/UPDATE" $2
  ${IfNot} ${Errors}
    !insertmacro StartMenuAsUser
  ${EndIf}
SectionEnd

Section "Uninstall"
  SetRegView 32
  SetShellVarContext all
  ; A folder that is a process's current folder cannot be removed.
  SetOutPath "$TEMP"
  Call un.CloseRunningMenu
  ExecWait '"$INSTDIR\${EXE}" --unregister' $0
  DetailPrint "Removing from Sage's add-ins: exit code $0"

  !insertmacro RemoveProgramFiles "$INSTDIR"
  ; The maker's folder goes too once it is empty, but never a folder of another name.
  ${GetParent} "$INSTDIR" $1
  ${GetFileName} "$1" $2
  ${If} $2 == "Pelto"
    RMDir "$1"
  ${EndIf}
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  DeleteRegKey HKLM "${ARP_KEY}"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKLM "${SETTINGS_PARENT}"
SectionEnd
