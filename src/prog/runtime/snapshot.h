// The room-entry snapshot.
#pragma once

void GameSnapshotCreate();
