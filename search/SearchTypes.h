#pragma once
// The index-aligned lists a search works on: full paths and their compare objects.

#include "engine/LumoTypes.h"

#include <QStringList>

#include <vector>

// Full paths of the pictures of a search or a database. TLumoObject::FileName points into
// these strings, so a list must stay unchanged while objects refer to it.
using TFileNames = QStringList;
// One compare object per entry of a TFileNames, at the same index.
using TPictureObjects = std::vector<TLumoObject>;
