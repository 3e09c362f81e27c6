/*
 * Builds, links, switches and destroys the nodes of a visit's graph, treating a failed link array
 * as no links.
 */
#include "prog/menu/subscreen/ss_node.h"

SsNode::SsNode(int count) : next(this) {
  if (count <= 0) return;
  links = static_cast<SsNode**>(
      MemAllocClear(sizeof(SsNode*) * static_cast<uint32_t>(count), "ss_node", 0, 0, MEM_AREA_CURRENT, 16));
  linkCount = links ? count : 0;
}

SsNode::~SsNode() {
  if (links) MemFree(links);
  links = nullptr;
  linkCount = 0;
}

int SsNodeGoTo(SsNode* node, int link, SsContext* context) {
  if (!node || link < 0 || link >= node->linkCount || !node->links[link]) return 0;
  SsNode* target = node->links[link];
  node->Leave(context);
  node->next = target;
  const int result = target->Enter(context);
  // Set after Enter, so a node starts out as its own successor and stays current until a later
  // SsNodeGoTo moves on.
  target->next = target;
  return result;
}

void SsNodeLink(SsNode* node, int link, SsNode* target) {
  if (node && link >= 0 && link < node->linkCount) node->links[link] = target;
}

void SsNodeDestroy(SsNode* node) {
  if (!node) return;
  node->~SsNode();
  MemFree(node);
}
