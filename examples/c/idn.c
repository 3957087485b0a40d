/* Asks an instrument who it is, through the VISA library:
 *
 *   cc idn.c $(pkg-config --cflags --libs s11visa) -o idn
 *   ./idn TCPIP::localhost::8888::SOCKET       (vnasim's raw socket)
 *   ./idn TCPIP::192.0.2.17::INSTR             (a VXI-11 instrument)
 */
#include <stdio.h>

#include <visa.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s RESOURCE\n", argv[0]);
    return 2;
  }
  ViSession rm = VI_NULL, vi = VI_NULL;
  ViStatus st = viOpenDefaultRM(&rm);
  if (st >= VI_SUCCESS) st = viOpen(rm, argv[1], VI_NO_LOCK, 0, &vi);
  /* A raw socket has no end-of-message signal: the reply ends at its line feed. */
  if (st >= VI_SUCCESS) st = viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE);
  ViChar reply[256] = "";
  if (st >= VI_SUCCESS) st = viQueryf(vi, "*IDN?\n", "%255t", reply);
  if (st < VI_SUCCESS) {
    ViChar text[256];
    viStatusDesc(rm, st, text);
    fprintf(stderr, "%s: %s\n", argv[1], text);
    viClose(rm);
    return 1;
  }
  printf("%s", reply);
  viClose(rm);
  return 0;
}
