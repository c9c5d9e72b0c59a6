// Resource identifiers shared by the resource scripts and the code that finds them.
#pragma once
#define IDR_NATIVE_HELPER 101
#define IDR_REMOVER 102
