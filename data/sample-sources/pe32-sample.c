/* The 32-bit Windows sample: a console program without the C runtime that
   does nothing but return 0. The base knows it by bytes at its entry point. */
int start(void) { return 0; }
