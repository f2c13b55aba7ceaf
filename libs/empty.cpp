// a library folder with no sources yet
