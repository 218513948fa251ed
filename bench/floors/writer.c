/* The floor of a Pitcard: writes 4 KB beside the hotlap it is given (its
   extension's HL made HT) into a temporary file, flushes it to disk,
   renames it over the Pitcard's name and flushes the folder, as a careful
   writer of a small text file must. Static, like the empty program.
     writer LAPS/NAME.HLA      writes LAPS/NAME.HTA                      */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    char target[4096], temporary[4200], folder[4096];
    size_t n = strlen(argv[1]);
    if (n < 4 || n >= sizeof target) return 2;
    memcpy(target, argv[1], n + 1);
    target[n - 2] = target[n - 2] == 'h' ? 't' : 'T';
    snprintf(temporary, sizeof temporary, "%s.new-%ld", target, (long)getpid());
    memcpy(folder, target, n + 1);
    char* slash = strrchr(folder, '/');
    if (slash)
        *slash = '\0';
    else
        strcpy(folder, ".");

    static char text[4096];
    memset(text, 'P', sizeof text);
    int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    if (write(fd, text, sizeof text) != (ssize_t)sizeof text || fsync(fd) != 0 || close(fd) != 0) return 1;
    if (rename(temporary, target) != 0) return 1;
    int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || fsync(dir) != 0 || close(dir) != 0) return 1;
    return 0;
}
