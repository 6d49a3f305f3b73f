// SPDX-License-Identifier: Apache-2.0
#include "bitmap.h"
#include "entry_point.h"

EffectNativeFunction effectNativeEntry() { return KESTRUNE_EFFECT_NATIVE; }
