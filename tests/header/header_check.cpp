// SPDX-License-Identifier: MIT
// The same check compiled as C++: the declarations must sit in extern "C".
#include "header_check.c"
