// The swinging parts an event model of the player's or the partner's model takes by its variant: 1
// the main player's set (ChainSetEscort by the costume byte), 2 the partner's (ChainSetPartner by the
// costume setting), 4 the room objects' (ChainSetObject); other variants take none. The chains live
// in a record of the player's per event model (up to PL_EVENT_CHAIN_MODELS at once, a record freed when
// its model is gone), set up by PlEventModelPartsInit and stepped by PlEventModelPartsMove.
#pragma once

class ModelObject;

enum : int { PL_EVENT_CHAIN_MODELS = 16 };

void PlEventModelPartsInit(ModelObject* model, int variant);
void PlEventModelPartsMove(ModelObject* model, int variant);
