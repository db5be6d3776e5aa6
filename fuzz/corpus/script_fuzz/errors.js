Include('/no/file'); var = ;
