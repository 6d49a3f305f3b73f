// SPDX-License-Identifier: Apache-2.0
/* Executes one NEON instruction. Run under an emulated CPU model, it shows
 * whether that model traps on NEON (SIGILL), as a core without NEON does. */
int main(void) {
  __asm__ volatile("vadd.i32 q0, q0, q0" : : : "q0");
  return 0;
}
