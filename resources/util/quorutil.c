/* The small utility program that travels inside the launcher. The launcher
   itself never runs it; it reports its own version when asked. */
#include <stdio.h>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  printf("quorutil %s\n", QUOR_FULL_VERSION);
  return 0;
}
