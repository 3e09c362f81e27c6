/*
 * Each Move runs three matrix steps in order, its own matrix first because the parts build on it.
 */
#include "prog/object/model/obj_effect_model.h"

void ObjEffectModel::Move() {
  CalcMatrix();
  ModelCalcPartMatrices(this);
  ModelLinkPartMatrices(this);
}
