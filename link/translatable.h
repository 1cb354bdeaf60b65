// Marks an English text that the programs show in the operator's language:
// the windows look it up in their translations, volmar50-cli in its
// catalogue, both under `context`. Here it stays the English text, which is
// also what a log or a saved file keeps.
#pragma once

#define VOLMAR_TRANSLATABLE(context, text) text
