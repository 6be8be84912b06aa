// A process that opens previews when asked, as a user opens one after
// another: a line "open" on its standard input opens the clip in a new
// player, in place of the last, and is answered "opened" once the player
// has opened; "close" closes the player, answered "closed". It ends when its
// input closes.
//   previewopenprobe CLIP

#include "core/player/playercore.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString clip = app.arguments().value(1);
    std::unique_ptr<playercore> player;
    std::string line;
    while (std::getline(std::cin, line)) {
        player.reset();
        if (line == "close") {
            std::printf("closed\n");
        } else {
            player = std::make_unique<playercore>();
            if (player->init(clip) != 0)
                return 2;
            std::printf("opened\n");
        }
        std::fflush(stdout);
    }
    return 0;
}
