#include "bitmap.h"
#include "entry_point.h"

EffectNativeFunction effectNativeEntry() { return KESTRUNE_EFFECT_NATIVE; }
