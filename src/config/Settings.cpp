/*
 * Creates one Settings object on the first call and hands every caller the same one.
 */
#include "config/Settings.h"

namespace ale {

Settings &appSettings() {
    static Settings settings;
    return settings;
}

} // namespace ale
