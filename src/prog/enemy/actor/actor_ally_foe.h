// The script operations of two story characters a room places in enemy-set entries (their own types
// answer them): an ally who stops to talk with the player, and a foe who waits for its entrance and
// plays its fall. A room reaches them through its ActorHandle; a character whose type lacks them is
// never ready to talk, is always ready for its entrance, and takes the other operations as nothing.
#pragma once

struct ActorHandle;

// The ally's talks, numbered by the room (0 and 1): whether one may begin, its pose and its end.
class EmAllyTalkScript {
 public:
  virtual ~EmAllyTalkScript() = default;
  virtual bool TalkReady(int talk) = 0;
  virtual void TalkPose(int talk) = 0;
  virtual void TalkEnd(int talk) = 0;
};

// The foe's entrance readiness and its fall (started, and put at its end at once after a skip).
class EmFoeScript {
 public:
  virtual ~EmFoeScript() = default;
  virtual bool FoeReady() = 0;
  virtual void FoeDownStart() = 0;
  virtual void FoeDownEnd() = 0;
};

bool ActorAllyTalkReady(const ActorHandle* handle, int talk);
void ActorAllyTalkPose(const ActorHandle* handle, int talk);
void ActorAllyTalkEnd(const ActorHandle* handle, int talk);
bool ActorFoeReady(const ActorHandle* handle);
void ActorFoeDownStart(const ActorHandle* handle);
void ActorFoeDownEnd(const ActorHandle* handle);
