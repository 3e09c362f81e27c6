// The finishing moves a staggered member of the common family offers the player in close combat, by
// player kind (kicks, knees, a throw, a combo), and the merchant's (variant 6) talk prompt that leads to
// the shop. The prompts live one frame (the member adds them again every frame while the conditions
// hold); their callbacks install the finishing routine on the player or move the member into the
// damage sub-state that catches him.
#pragma once

#include <cstdint>

class EmCommon;

// Prompt labels (the prompt texts of the action-prompt display).
enum : int {
  EM_PROMPT_KICK = 7, EM_PROMPT_KNEE = 44, EM_PROMPT_FINISH_K2 = 56, EM_PROMPT_KICK_K2 = 57, EM_PROMPT_KNEE_K4 = 58,
  EM_PROMPT_FINISH_K3 = 59, EM_PROMPT_FINISH_K5 = 60, EM_PROMPT_KICK_K5 = 61, EM_PROMPT_TALK = 0,
};
enum : int { EM_PROMPT_BUCKET = 11, EM_PROMPT_BUCKET_MERCHANT = 2 };

void EmCommonFinisherPrompt(EmCommon* unit);
void EmCommonKneePrompt(EmCommon* unit);
void EmCommonCheckMerchant(EmCommon* unit);
// The prompts' callbacks (the target is the member).
void EmCommonStartFinisher(void* unit, int32_t user);
void EmCommonStartKick(void* unit, int32_t user);
void EmCommonStartKnee(void* unit, int32_t user);
void EmCommonTalk(void* unit, int32_t user);
