// PLACEHOLDER: to be implemented
#include "ui/progress_animation.h"
DWORD WINAPI ProgressAnimator(void*) { return 0; }
void FormatPercentLabel(char*, size_t, int) {}
