// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Folvin03 part writes or reads.
#ifndef FOLVIN03_H
#define FOLVIN03_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr P2      = 0xA0;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO    = 0x84;
sfr P0PU    = 0x85;
sfr P0OD    = 0x86;
sfr P0DB    = 0x88;
sfr P1IO    = 0x89;
sfr P1OD    = 0x8A;
sfr P1DB    = 0x8B;
sfr P2IO    = 0x8C;
sfr P2PU    = 0x8D;
sfr P2OD    = 0x8E;
sfr P2DB    = 0x8F;
sfr PSR0    = 0x91;
sfr PSR2    = 0x92;
sfr PCI     = 0x93;
sfr IE1     = 0x94;
sfr IE2     = 0x95;
sfr SCCR    = 0x96;
sfr ADCM    = 0x97;
sfr ADCM1   = 0x98;
sfr ADCRH   = 0x99;
sfr ADCRL   = 0x9A;
sfr BCCR    = 0x9B;
sfr BODR    = 0x9C;
sfr EIEDGE  = 0x9D;
sfr EIPOLA  = 0x9E;
sfr EIBOTH  = 0x9F;
sfr EIFLAG  = 0xA1;
sfr EIENAB  = 0xA2;
sfr I2CMR   = 0xA3;
sfr I2CSCLLR= 0xA4;
sfr I2CSCLHR= 0xA5;
sfr I2CSAR  = 0xA6;
sfr I2CSAR1 = 0xA7;
sfr T0CR    = 0xA9;
sfr T0CR1   = 0xAA;
sfr T0DRL   = 0xAB;
sfr T0DRH   = 0xAC;
sfr PWM0PRL = 0xAD;
sfr PWM0PRH = 0xAE;
sfr PWM0DRL = 0xAF;
sfr PWM0DRH = 0xB1;
sfr T1CR    = 0xB2;
sfr T1CR1   = 0xB3;
sfr T1DRL   = 0xB4;
sfr T1DRH   = 0xB5;
sfr PWM1PRL = 0xB6;
sfr PWM1PRH = 0xB7;
sfr PWM1DRL = 0xB8;
sfr PWM1DRH = 0xB9;
sfr T2CR    = 0xBA;
sfr T2CR1   = 0xBB;
sfr T2DRL   = 0xBC;
sfr T2DRH   = 0xBD;
sfr PWM2PRL = 0xBE;
sfr PWM2PRH = 0xBF;
sfr PWM2DRL = 0xC0;
sfr PWM2DRH = 0xC1;
sfr T3CR    = 0xC2;
sfr T3CR1   = 0xC3;
sfr T3DRL   = 0xC4;
sfr T3DRH   = 0xC5;
sfr PWM3PRL = 0xC6;
sfr PWM3PRH = 0xC7;
sfr PWM3DRL = 0xC8;
sfr PWM3DRH = 0xC9;
sfr UCTRL1  = 0xCA;
sfr UCTRL2  = 0xCB;
sfr UCTRL3  = 0xCC;
sfr UBAUD   = 0xCD;
sfr USTAT   = 0xCE;
sfr UDATA   = 0xCF;
sfr WDTR    = 0xD1;
sfr WDTMR   = 0xD2;
sfr ZDCR0   = 0xD3;
sfr ZDCR1   = 0xD4;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
