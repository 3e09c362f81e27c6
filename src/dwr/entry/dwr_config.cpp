/*
 * Defines the two shared settings objects, which start from their structs' default values.
 */
#include "dwr/entry/dwr_config.h"

DwrScreenConfigValues DwrScreenConfig;
DwrPlatformSettingsValues DwrPlatformSettings;
