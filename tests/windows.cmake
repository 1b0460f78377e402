# Tests of this area are registered here with tolvek_add_test().
