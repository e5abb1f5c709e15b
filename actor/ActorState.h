// Operations on the instance record shared by the actor's callbacks.
#pragma once

#include "actor/SubtitleActorData.h"

// Frees the parser with its items and the item vector; the count becomes 0.
void ReleaseLoadedFile(SubtitleActorData* data);
