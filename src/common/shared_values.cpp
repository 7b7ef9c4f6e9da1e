/*
 * Holds the single SharedValues instance, created on first use.
 */
#include "common/shared_values.h"

SharedValues& Shared() {
    static SharedValues values;
    return values;
}
