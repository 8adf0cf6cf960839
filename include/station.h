// Shared records of station data and MOS plotting.
#ifndef ZOR_STATION_H
#define ZOR_STATION_H

// A product description, compared with product headers by the bulletin layer.
struct PDB {
    int version;
    int source;
    int model;
    int type;
    int year;
    int month;
    int day;
    int hour;
    int min;
    int time;
    int ltype;
    int level;
    int var;
    char param[20];
    char units[20];
};

// Defined by the main program file.
extern PDB pdb;

#endif
