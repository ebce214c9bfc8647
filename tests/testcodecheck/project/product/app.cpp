// Program entry whose exit status is whatever productHelper returns.
int productHelper();

int main()
{
    return productHelper();
}
