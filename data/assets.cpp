// The embedded blobs themselves are generated into the build tree
// (see data/CMakeLists.txt); this file keeps the library non-empty.
#include "data/assets.h"
