# The installer (NSIS) and the code signing of what ships. Included by the
# top-level CMakeLists, where the product target lives.

# Signing: a PKCS#12 file (with its password file), or a certificate and its
# key. Nothing is signed when neither is given.
set(QV_SIGN_PKCS12 "" CACHE FILEPATH "Code-signing certificate and key as PKCS#12")
set(QV_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the password of the PKCS#12 file or the key")
set(QV_SIGN_CERT "" CACHE FILEPATH "Code-signing certificate (PEM or DER), with QV_SIGN_KEY")
set(QV_SIGN_KEY "" CACHE FILEPATH "Private key of QV_SIGN_CERT")
set(QV_SIGN_TIMESTAMP_URL "" CACHE STRING "Timestamp server address (optional)")

set(QV_SIGNING OFF)
if(QV_SIGN_PKCS12 OR (QV_SIGN_CERT AND QV_SIGN_KEY))
  set(QV_SIGNING ON)
elseif(QV_SIGN_CERT OR QV_SIGN_KEY)
  message(FATAL_ERROR "QV_SIGN_CERT and QV_SIGN_KEY go together")
endif()

if(QV_SIGNING)
  find_program(QV_OSSLSIGNCODE osslsigncode REQUIRED)
  set(QV_SIGN_CONFIG ${CMAKE_BINARY_DIR}/signing.conf)
  file(WRITE ${QV_SIGN_CONFIG}
    "QV_SIGN_PKCS12='${QV_SIGN_PKCS12}'\nQV_SIGN_PASSWORD_FILE='${QV_SIGN_PASSWORD_FILE}'\n"
    "QV_SIGN_CERT='${QV_SIGN_CERT}'\nQV_SIGN_KEY='${QV_SIGN_KEY}'\nQV_SIGN_TIMESTAMP_URL='${QV_SIGN_TIMESTAMP_URL}'\n")
  set(QV_SIGN_COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/sign.sh ${QV_SIGN_CONFIG})
  add_custom_command(TARGET Quorvane POST_BUILD COMMAND ${QV_SIGN_COMMAND} $<TARGET_FILE:Quorvane>
    COMMENT "Signing Quorvane.exe")
endif()

# The version comes from the one definition the program itself is built with.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/resources/version.h QV_VERSION_LINES
  REGEX "^#define QV_(VERSION_(MAJOR|MINOR|REVISION)|PROGRAM_TITLE) ")
string(REGEX REPLACE ".*#define QV_PROGRAM_TITLE \"([^\"]*)\".*" "\\1" QV_PROGRAM_TITLE "${QV_VERSION_LINES}")
foreach(part MAJOR MINOR REVISION)
  string(REGEX REPLACE ".*#define QV_VERSION_${part} ([0-9]+).*" "\\1" QV_${part} "${QV_VERSION_LINES}")
endforeach()
set(QV_VERSION ${QV_MAJOR}.${QV_MINOR}.${QV_REVISION})
if(QV_VERSION_OVERRIDE)
  set(QV_VERSION ${QV_VERSION_OVERRIDE})
endif()

# The administrative templates ship beside the installers, laid out as the
# central store holds them; neither installer puts them on a PC, as Group
# Policy reads them from the store (or an administrator's own PC).
set(QV_POLICY_DEFINITIONS ${CMAKE_BINARY_DIR}/bin/PolicyDefinitions)
add_custom_command(OUTPUT ${QV_POLICY_DEFINITIONS}/Pelto.admx ${QV_POLICY_DEFINITIONS}/en-US/Pelto.adml
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_POLICY_DEFINITIONS}/en-US
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/Pelto.admx ${QV_POLICY_DEFINITIONS}/Pelto.admx
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/en-US/Pelto.adml ${QV_POLICY_DEFINITIONS}/en-US/Pelto.adml
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Pelto.admx ${CMAKE_CURRENT_LIST_DIR}/en-US/Pelto.adml
  COMMENT "Administrative templates in bin/PolicyDefinitions" VERBATIM)
add_custom_target(policy_definitions ALL
  DEPENDS ${QV_POLICY_DEFINITIONS}/Pelto.admx ${QV_POLICY_DEFINITIONS}/en-US/Pelto.adml)

find_program(QV_MAKENSIS makensis)
if(NOT QV_MAKENSIS)
  message(WARNING "makensis not found: no installer (scripts/setup.sh installs nsis)")
  return()
endif()
set(QV_SETUP ${CMAKE_BINARY_DIR}/bin/QuorvaneSetup-${QV_VERSION}.exe)
# The licence page shows the agreement with the program's name filled in, as
# the program's own viewer does; the installed Eula.rtf stays as written.
set(QV_LICENCE_PAGE ${CMAKE_BINARY_DIR}/installer/Eula.rtf)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/resources/docs/Eula.rtf)
file(READ ${CMAKE_SOURCE_DIR}/src/resources/docs/Eula.rtf eula)
string(REPLACE "~ProgramName~" "${QV_PROGRAM_TITLE}" eula "${eula}")
file(WRITE ${QV_LICENCE_PAGE}.new "${eula}")
configure_file(${QV_LICENCE_PAGE}.new ${QV_LICENCE_PAGE} COPYONLY)
set(nsis_args -V2 -DVERSION=${QV_VERSION} -DBINDIR=${CMAKE_BINARY_DIR}/bin
  -DDOCDIR=${CMAKE_SOURCE_DIR}/src/resources/docs -DARTDIR=${CMAKE_SOURCE_DIR}/src/resources/art
  -DICON=${CMAKE_SOURCE_DIR}/src/resources/art/quorvane.ico
  -DWIZARD=${CMAKE_CURRENT_LIST_DIR}/wizard.bmp
  -DLICENCE=${QV_LICENCE_PAGE} -DOUTFILE=${QV_SETUP})
if(QV_SIGNING)
  list(APPEND nsis_args "-DSIGN=bash ${CMAKE_SOURCE_DIR}/scripts/sign.sh ${QV_SIGN_CONFIG}")
endif()
add_custom_command(OUTPUT ${QV_SETUP}
  COMMAND ${QV_MAKENSIS} ${nsis_args} ${CMAKE_CURRENT_LIST_DIR}/quorvane.nsi
  DEPENDS Quorvane ${CMAKE_CURRENT_LIST_DIR}/quorvane.nsi ${CMAKE_CURRENT_LIST_DIR}/wizard.bmp ${CMAKE_SOURCE_DIR}/src/resources/docs/Eula.rtf
    ${CMAKE_SOURCE_DIR}/src/resources/docs/Help.rtf ${CMAKE_SOURCE_DIR}/src/resources/art/Quorvane.bmp
    ${CMAKE_SOURCE_DIR}/scripts/sign.sh ${QV_LICENCE_PAGE}
  COMMENT "Building QuorvaneSetup-${QV_VERSION}.exe" VERBATIM)
add_custom_target(installer ALL DEPENDS ${QV_SETUP})

# The Windows Installer package for managed deployment, beside the NSIS one,
# from the same files. wixl resolves sources relative to the folder it runs in.
find_program(QV_WIXL wixl)
if(NOT QV_WIXL)
  message(WARNING "wixl not found: no MSI package (scripts/setup.sh installs it)")
  return()
endif()
set(QV_MSI ${CMAKE_BINARY_DIR}/bin/QuorvaneSetup-${QV_VERSION}.msi)
file(RELATIVE_PATH msi_bin ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/bin)
set(msi_commands COMMAND ${QV_WIXL} -a x86 -D Version=${QV_VERSION} -D BinDir=${msi_bin}
  -D DocDir=src/resources/docs -D ArtDir=src/resources/art -D IconFile=src/resources/art/quorvane.ico
  -o ${QV_MSI} installer/quorvane.wxs)
if(QV_SIGNING)
  list(APPEND msi_commands COMMAND ${QV_SIGN_COMMAND} ${QV_MSI})
endif()
add_custom_command(OUTPUT ${QV_MSI} ${msi_commands}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  DEPENDS Quorvane ${CMAKE_CURRENT_LIST_DIR}/quorvane.wxs ${CMAKE_SOURCE_DIR}/src/resources/docs/Eula.rtf
    ${CMAKE_SOURCE_DIR}/src/resources/docs/Help.rtf ${CMAKE_SOURCE_DIR}/src/resources/art/Quorvane.bmp
    ${CMAKE_SOURCE_DIR}/scripts/sign.sh
  COMMENT "Building QuorvaneSetup-${QV_VERSION}.msi" VERBATIM)
add_custom_target(msi ALL DEPENDS ${QV_MSI})
