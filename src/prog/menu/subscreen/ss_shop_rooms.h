// The rooms' additions to the merchant's stock: on a room's first entry its lists of items and upgrade
// levels (the side story's rooms and room 270 have rules of their own), and on a later playthrough every
// room's lists with the extras the option's progress bits unlock. The stock itself is the runtime's
// (prog/runtime/card/shop_stock.h), which the snapshot and the save slots keep.
#pragma once

// At every room load: the room's additions on its first entry.
void ShopStockRoomUpdate();
