#pragma once
#include <cstdint>

#include "media/V3dMaterial.h"
#include "media/V3dModel.h"
#include "media/Vilib.h"
#include "runtime/CountedArray.h"
#include "runtime/String.h"

// The loaded model package: materials by number and models by name. Both live
// until the next loadModels (or initRuntime) empties them.

// materialCount + 1 slots after loading (the last stays null); empty before.
extern RefArray<V3dMaterial> materialTable;
// The models, newest first (the last model of the file at the head).
extern Ref<V3dModel> modelList;

// Replaces every material and model by those of the file "/" + name + ".bin".
// When the file cannot be opened, "V3dModel open error" goes to standard output
// and both collections stay empty. The library is only used during the call
// (textures are bound later, by releaseSpareTextures).
//
// Damaged files load what is sound: loading stops at the end of the data and
// keeps only the models read completely; a model with fewer than 8 vertices is
// left out; a face with a vertex number outside the model, an alias that is not
// a position vertex, or a material number without a material is left out of its
// model, so drawing never reads outside an array. No array is made larger than
// the rest of the file can fill. The first damage is reported once, naming the
// file (beside the console line when the file cannot be opened). Low memory is
// not damage and says nothing: a model whose arrays cannot be had is left out,
// and without memory for the material table no material is kept (the models draw nothing).
void loadModels(const Ref<String>& name, const Ref<Vilib>& library);

// The first model from the head whose name is `name` or has its characters; null if none.
Ref<V3dModel> findModel(const Ref<String>& name);

// The mission's texture pass over every textured material: a texture whose name
// begins with `prefix` gives its texels back; any other texture without texels
// is bound to the library's picture of the same name, when there is one. A null
// prefix releases nothing and only binds.
void releaseSpareTextures(const char* prefix, Vilib* library);
