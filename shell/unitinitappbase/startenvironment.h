#pragma once

#include <QString>
#include <QStringList>

// What the start-up reads from the process and the machine, gathered in one place so that
// a start can be run against folders of one's own.
struct StartEnvironment {
    QString ProgramFile;      // the program file as started
    QStringList Arguments;    // the arguments after the program
    QString CommandLine;      // the raw command line
    QString UserConfigRoot;   // the user's configuration root
    QString SystemConfigRoot; // the all-users configuration root
    QString ProfileFolder;    // the user's profile folder
    QString CurrentFolder;    // the current folder at start

    // The running process: its executable (links followed) and arguments,
    // $XDG_CONFIG_HOME when absolute else $HOME/.config, the first absolute entry of
    // $XDG_CONFIG_DIRS else /etc/xdg, the home and the current folder.
    static StartEnvironment FromProcess();
};
