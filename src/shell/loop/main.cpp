// The runner's program entry.
#include "shell/loop/entry.h"

int main(int argc, char** argv) {
  return Runner_Main(argc, argv);
}
