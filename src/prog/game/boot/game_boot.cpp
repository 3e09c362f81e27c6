#include "prog/game/boot/game_boot.h"

#include "console/c_task.h"
#include "dwr/entry/dwr_main.h"
#include "prog/effect/port/eff_enemy_port.h"
#include "prog/em/em_type_ports.h"
#include "prog/game/boot/main.h"
#include "prog/menu/item/item_enemy_port.h"
#include "prog/object/device/obj_partner_room.h"
#include "prog/object/enemy/obj_enemy_port.h"
#include "prog/objem/port/objem_enemy_port.h"
#include "prog/room/st2/r22c_range.h"
#include "prog/player/iface/pl_ports.h"
#include "prog/player/weapon/wep_shot_port.h"
#include "prog/runtime/draw/frame_draw.h"
// The forms of the ports of the sound, the player, the room objects, the weapons and the menus.
#include "prog/effect/port/eff_ports.h"
#include "prog/enemy/pool/enemy_sound_port.h"
#include "prog/game/port/game_ports.h"
#include "prog/menu/port/menu_ports.h"
#include "prog/object/port/obj_ports.h"
#include "prog/objem/port/objem_ports.h"
#include "prog/weapon/base/weapon_aim.h"
#include "prog/weapon/port/weapon_ports.h"

// The owners' forms of the runtime's and the world's ports.
#include "prog/effect/port/eff_runtime_port.h"
#include "prog/effect/port/eff_world_port.h"
#include "prog/enemy/port/enemy_runtime_port.h"
#include "prog/enemy/port/enemy_world_port.h"
#include "prog/menu/port/menu_hud_layout.h"
#include "prog/menu/port/menu_runtime_port.h"
#include "prog/menu/port/menu_world_port.h"
#include "prog/objem/port/objem_world_port.h"
#include "prog/player/iface/pl_runtime_port.h"
#include "prog/player/iface/pl_world_port.h"
#include "prog/render/port/render_runtime_port.h"
#include "prog/scenario/port/sce_runtime_port.h"
#include "prog/scenario/port/sce_world_port.h"
#include "prog/sound/port/snd_runtime_port.h"
#include "prog/sound/port/snd_world_port.h"
#include "prog/world/port/world_runtime_port.h"
// The owners' forms of the scenario engine's ports.
#include "prog/effect/port/eff_scenario_port.h"
#include "prog/enemy/scenario/em_scenario_port.h"
#include "prog/game/states/game_scenario_port.h"
#include "prog/menu/item/item_scenario_port.h"
#include "prog/menu/mes/mes_scenario_port.h"
#include "prog/menu/option/results_scenario_port.h"
#include "prog/object/pool/obj_scenario_port.h"
#include "prog/objem/port/objem_scenario_port.h"
#include "prog/player/iface/pl_scenario_port.h"
#include "prog/sound/port/snd_scenario_port.h"
#include "prog/weapon/modules/wep_scenario_port.h"
// The files that only register themselves from a static initializer.
#include "prog/effect/limb/limb_chain.h"
#include "prog/objem/frame/objem_construct.h"
#include "prog/player/kinds/pl_kinds.h"
#include "prog/room/st0/st0_rooms.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/room/st6/st6_rooms.h"
#include "prog/room/st7/st7_rooms.h"
#include "prog/weapon/base/weapon_kinds.h"

void GameRegistrationsAnchor() {
  Stage0TableAnchor();
  Stage1TableAnchor();
  Stage2TableAnchor();
  Stage3TableAnchor();
  Stage4TableAnchor();
  Stage5TableAnchor();
  Stage6TableAnchor();
  Stage7TableAnchor();
  PlKindsAnchor();
  ObjemClassesAnchor();
  WeaponKindsAnchor();
  LimbChainAnchor();
}

void GameOwnerPortsInstall() {
  GameRegistrationsAnchor();
  PlayerPortsInstall();
  WepShotPortInstall();
  WepShotPortSetBeamDraw(WepLaserLineRegister);
  ObjEnemyPortInstall();
  ObjemEnemyPortInstall();
  ItemEnemyPortInstall();
  EffEnemyPortInstall();
  EmTypePortsInstall();
  // The range targets' port to room 0x22c.
  R22cRangePortInstall();
  // The runtime's ports.
  EffRuntimePortInstall();
  EnemyRuntimePortInstall();
  MenuRuntimePortInstall();
  PlRuntimePortInstall();
  RenderRuntimePortInstall();
  SceRuntimePortInstall();
  SndRuntimePortInstall();
  WorldRuntimePortInstall();
  // The world's ports.
  EffWorldPortInstall();
  EnemyWorldPortInstall();
  MenuHudLayoutInstall();
  MenuWorldPortInstall();
  ObjemWorldPortInstall();
  PlWorldPortInstall();
  SceWorldPortInstall();
  SndWorldPortInstall();

  // The scenario engine's ports: the menus' messages, items and screens, the sound, the effects, the
  // player, the room objects, the characters, the object enemies, the game states and the weapons.
  MesScenarioPortInstall();
  ItemScenarioPortInstall();
  ResultsScenarioPortInstall();
  SndScenarioPortInstall();
  EffScenarioPortInstall();
  PlScenarioPortInstall();
  ObjScenarioPortInstall();
  EmScenarioPortInstall();
  ObjemScenarioPortInstall();
  GameScenarioPortInstall();
  WepScenarioPortInstall();
  // The ports of the sound, the player, the room objects, the weapons and the menus.
  EnemySoundPortInstall();
  EffPortsInstall();
  MenuPortsInstall();
  GameStatesPortsInstall();
  ObjPortsInstall();
  ObjemPortsInstall();
  WeaponPortsInstall();
}

void GamePortsInstall() {
  GameOwnerPortsInstall();
  ObjPartnerRoomInstall();
}

int GameProgramMain() {
  DwrGameEntry game;
  game.viewSetup = MainViewSetup;
  game.gameMain = GameMain;
  game.teardown = GameTeardown;
  const int code = DwrProgramMain(game);
  TaskSchedulerShutdown();
  return code;
}
