/* Solves a spot through the C interface and prints an EV. With quandrel-service running, and the library installed:
 *   cc solve.c -o solve $(pkg-config --cflags --libs quandrel) -Wl,-rpath,$(pkg-config --variable=libdir quandrel)
 *   ./solve SESSION
 * To stay short, it searches the replies where a real host would parse them. */
#include <quandrel.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char16_t key[] =
    u"{\"task\": {\"flop\": \"Qs9s5s\", \"stacks\": 2400, \"preflopBet\": 500,"
    u" \"oopRange\": \"TT+,AQs+,AKo\", \"ipRange\": \"JJ-77,AQs-ATs,KQs\","
    u" \"rules\": [{\"state\": \"Bet\", \"actions\": [\"75%\"]}]}, \"targetExploitability\": \"0.5%\"}";

/* Frees a reply and gives its start as ASCII, which lasts until the next call. Exits if it is an error. */
static const char* take(char16_t* reply) {
  static char text[4096];
  size_t length = 0;
  for (; reply && reply[length] && length + 1 < sizeof text; ++length) text[length] = (char)reply[length];
  text[length] = 0;
  free(reply);
  if (strstr(text, "\"statusCode\":200")) return text;
  fprintf(stderr, "%s\n", text);
  exit(EXIT_FAILURE);
}

int main(int argc, char** argv) {
  char16_t session[37] = {0};
  for (int i = 0; argc > 1 && i < 36 && argv[1][i]; ++i) session[i] = argv[1][i];

  take(Calculate(key, session));
  for (;; usleep(100000)) {
    const char* poll = take(Poll(session, NULL));
    if (strstr(poll, "Failed")) return EXIT_FAILURE;
    if (!strstr(poll, "historyStatus\\\":\\\"Finished")) continue;
    printf("OOP's EV is %.1f\n", atof(strchr(strstr(poll, "oopEv"), ':') + 1));
    return EXIT_SUCCESS;
  }
}
