// SPDX-License-Identifier: MIT
// Carries the precompiled headers every test program shares (see
// cmake/googletest.cmake); it defines nothing itself.
