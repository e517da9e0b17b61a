// Prints the desktop's reduced-motion setting as this process reads it, so
// that a test can ask under different settings stores: GIO reads its
// environment once per process.
#include "app/views/items/ReduceMotionSetting.h"

#include <cstdio>

int main() {
    std::puts(orvanta::reduceMotionSetting() ? "reduced" : "full");
    return 0;
}
