/*
 * Defines the one global TFormatSettings object, built by its default constructor.
 */
#include "rtl/FormatSettings.h"

TFormatSettings FormatSettings;
