/*
 * Hands out one process-wide RunTexts, built with its defaults on first use.
 */
#include "installer/run_texts.h"

RunTexts& runTexts() {
  static RunTexts texts;
  return texts;
}
