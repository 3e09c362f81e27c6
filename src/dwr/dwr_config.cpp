/*
 * Defines the screen and platform settings that the start-up reads and adjusts.
 */
#include "dwr_config.h"

DwrScreenConfigValues DwrScreenConfig;
DwrPlatformSettingsValues DwrPlatformSettings;
