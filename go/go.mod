module crypthash

go 1.19
