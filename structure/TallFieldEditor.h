#pragma once

#include "CDataFile.h"

// Field types whose editor on the form is a box of several lines (a text, a list of tags,
// pictures or authors), as against a one-line editor. The field dialog previews them tall, and
// a new field of such a type gets a box that shows its list.
inline bool hasTallEditor(int type)
{
    return type == CDataFile::FT_TAGS || type == CDataFile::FT_IMAGELIST || type == CDataFile::FT_AUTHORS
        || type == CDataFile::FT_TEXT;
}
