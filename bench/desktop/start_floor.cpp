// The floor under the program's start and idle memory: a bare SDL window of the editor's size,
// opened as the program opens its display (the X driver's plain framebuffer), filled once and
// presented, then idle until Esc. What the program takes beyond this is its own.
#include <SDL.h>

int main(int, char**) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    // The editor's outer size at 96 DPI, and its caption, by which the probe knows the window.
    SDL_Window* window = SDL_CreateWindow("Komalore", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 774, 720,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!window) return 1;
    SDL_ShowWindow(window);
    int status = 1;
    if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0xf0, 0xf0, 0xf0));
        SDL_UpdateWindowSurface(window);
        // Polled, not waited for: SDL's own wait wakes itself with an event sent to the window
        // over a second connection, which the server refuses with an error (and Xlib ends the
        // process) once the window is gone.
        for (bool ended = false; !ended; SDL_Delay(5)) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
                if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) {
                    ended = true;
                }
            }
        }
        status = 0;
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
