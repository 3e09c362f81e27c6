// The rooms each stage module fills into the room table (room numbers in hexadecimal). Every room has
// a set-up function RxxxInit and a per-frame function RxxxFrame, defined in the room's own file under
// prog/room/stN (the rooms not built yet have least bodies in that folder's pending.cpp).
#pragma once

#define STAGE0_ROOMS(X) \
  X(004) X(021) X(022) X(023) X(024) X(025) X(026)

#define STAGE1_ROOMS(X) \
  X(100) X(101) X(102) X(103) X(104) X(105) X(106) X(107) X(108) X(109) X(10a) X(10b) X(10c) X(10d) \
  X(10e) X(10f) X(111) X(112) X(113) X(117) X(118) X(119) X(11a) X(11b) X(11c) X(11d) X(11e) X(11f) \
  X(120)

#define STAGE2_ROOMS(X) \
  X(200) X(201) X(202) X(203) X(204) X(205) X(206) X(207) X(208) X(209) X(20a) X(20b) X(20c) X(20d) \
  X(20e) X(20f) X(210) X(211) X(212) X(213) X(214) X(215) X(216) X(217) X(218) X(219) X(21a) X(21b) \
  X(21d) X(220) X(221) X(222) X(223) X(224) X(225) X(226) X(227) X(228) X(229) X(22a) X(22b) X(22c)

#define STAGE3_ROOMS(X) \
  X(300) X(301) X(303) X(304) X(305) X(306) X(307) X(308) X(309) X(30a) X(30b) X(30c) X(30d) X(30e) \
  X(30f) X(310) X(311) X(312) X(315) X(316) X(317) X(318) X(31a) X(31b) X(31c) X(31d) X(320) X(321) \
  X(325) X(326) X(327) X(328) X(329) X(330) X(331) X(332) X(333) X(334)

#define STAGE4_ROOMS(X) \
  X(400) X(402) X(403) X(404) X(405) X(406) X(40a) X(40b) X(40c) X(40d) X(40e) X(40f) X(410) X(411)

#define STAGE5_ROOMS(X) \
  X(501) X(502) X(503) X(504) X(505) X(506) X(507) X(508) X(509) X(50a) X(50b) X(50c) X(50d) X(50e) \
  X(50f) X(510) X(511) X(512) X(513) X(514) X(515) X(516) X(517) X(518) X(519) X(51a) X(51b) X(51c) \
  X(51d) X(51e) X(51f) X(530) X(531) X(532) X(533) X(534)

#define STAGE6_ROOMS(X) \
  X(601) X(602) X(603) X(604) X(605) X(606) X(607) X(608) X(609) X(60a) X(60b) X(60c) X(60d) X(60e) \
  X(60f) X(610) X(611) X(612) X(613) X(614) X(615) X(616) X(617) X(618) X(619) X(61a) X(61b) X(61c) \
  X(61d) X(61e)

#define STAGE7_ROOMS(X) \
  X(700)

#define STAGE_ROOM_DECLARE(n) \
  void R##n##Init();           \
  void R##n##Frame();
STAGE0_ROOMS(STAGE_ROOM_DECLARE)
STAGE1_ROOMS(STAGE_ROOM_DECLARE)
STAGE2_ROOMS(STAGE_ROOM_DECLARE)
STAGE3_ROOMS(STAGE_ROOM_DECLARE)
STAGE4_ROOMS(STAGE_ROOM_DECLARE)
STAGE5_ROOMS(STAGE_ROOM_DECLARE)
STAGE6_ROOMS(STAGE_ROOM_DECLARE)
STAGE7_ROOMS(STAGE_ROOM_DECLARE)
#undef STAGE_ROOM_DECLARE

// The table row of a room: its number and its two functions.
#define STAGE_ROOM_ROW(n) {0x##n, R##n##Init, R##n##Frame},
