// SPDX-License-Identifier: Apache-2.0
#include "bitmap.h"
#include "entry_point.h"

EffectNativeFunction effectNativeEntry() { return KESTRUNE_EFFECT_NATIVE; }

// The linked entry point is built as a Linux program, whose callers keep
// the stack aligned.
EffectNativeCaller misalignedStackCaller() { return nullptr; }
