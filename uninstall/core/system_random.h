// The system's cryptographic random source, for names no other program can predict.
//   SystemRandomBytes(buffer, size)   fills buffer with size random bytes; false when the source
//                                     cannot be loaded or fails (buffer then holds nothing usable)
#pragma once
#include <windows.h>
#include <stddef.h>

bool SystemRandomBytes(BYTE* buffer, size_t size);
