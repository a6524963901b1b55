#include "world/sequence_link.h"

SequenceLink& Sequence_Link() {
  static SequenceLink link;
  return link;
}
