/*
 * Returns the starting settings by value; both sizes keep the struct's defaults.
 */
#include "CCardSettings.h"

CCardSettings defaultCardSettings(CDataFile *)
{
    CCardSettings settings;
    settings.bottomFields = {0};
    return settings;
}
