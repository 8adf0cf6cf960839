// Map backgrounds: the map lists and the map drawing step (the interface;
// nothing is drawn yet).
#ifndef ZOR_MAP_H
#define ZOR_MAP_H

int MAP_draw(int flag);
int MAP_fill_cont(int value);

#endif
