/* The floors' side of the bench's timeline: with TALLOWMERE_TIMELINE=<file>, mark() appends
 * "<event> <wall-clock microseconds>" to it, as the program does. */
#pragma once
#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <unistd.h>

static void mark(const char* event) {
  const char* path = g_getenv("TALLOWMERE_TIMELINE");
  if (path == NULL || *path == '\0') return;
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char line[96];
  int length = snprintf(line, sizeof line, "%s %" G_GINT64_FORMAT "\n", event, g_get_real_time());
  if (write(fd, line, (size_t)length) < 0) perror("timeline");
  close(fd);
}
