#pragma once
// <windows.h> as every Windows file of the module, its tools and its tests
// includes it. Include this instead of <windows.h>, and before any other
// Windows header.
//
// - WIN32_LEAN_AND_MEAN leaves out the rarely used parts (sockets, OLE, the
//   common dialogs, the shell API); a file that needs one of them includes
//   its header (<commdlg.h>, <shellapi.h>) after this one.
// - NOMINMAX: the code uses std::min and std::max, which the min and max
//   macros would rewrite.
// - near and far, the pointer qualifiers of 16-bit C, stay defined as empty
//   macros; they would erase names such as the near and far edges of an
//   audience, so they are undone here.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>

#undef near
#undef far
